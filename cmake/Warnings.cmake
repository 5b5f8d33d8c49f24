# One warning set for the whole tree; the tree builds without warnings.
add_compile_options(-Wall -Wextra)
