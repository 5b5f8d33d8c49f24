# Test build: memory faults and undefined behaviour stop the test that hits them.
set(KESTROVA_SAN_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
add_compile_options(${KESTROVA_SAN_FLAGS})
add_link_options(${KESTROVA_SAN_FLAGS})
