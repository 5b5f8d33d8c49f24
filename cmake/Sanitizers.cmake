# Test build: memory faults and undefined behaviour stop the test that hits them.
set(KESTROVA_SAN_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
add_compile_options(${KESTROVA_SAN_FLAGS})
add_link_options(${KESTROVA_SAN_FLAGS})
# The sanitizers' check records hold millions of addresses; a position-
# independent program keeps a load-time relocation for each (a quarter of
# every test program on disk). The test programs are never loaded as
# libraries, so they link at a fixed address.
add_link_options(-no-pie)
