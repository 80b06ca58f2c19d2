# Writes a file's bytes as a C++ array, for a program that carries a binary
# made at build time.
#
#   cmake -DINPUT=<file> -DOUTPUT=<source> -DNAME=<array> -DHEADER=<include> -P EmbedBytes.cmake
#
# The source defines `const std::uint8_t NAME[]` and `const std::size_t
# NAMESize`, declared in HEADER.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n    " bytes "${bytes}")
file(WRITE ${OUTPUT}
     "// Made at build time from ${INPUT}.\n"
     "#include \"${HEADER}\"\n\n"
     "extern const std::uint8_t ${NAME}[] = {\n    ${bytes}\n};\n"
     "extern const std::size_t ${NAME}Size = ${size};\n")
