# Race build: the sound engine and the timer run on threads of their own;
# any race, lock-order inversion or misuse of a lock stops the test.
set(KESTROVA_TSAN_FLAGS -fsanitize=thread -fno-omit-frame-pointer -Og)
add_compile_options(${KESTROVA_TSAN_FLAGS})
add_link_options(-fsanitize=thread)
