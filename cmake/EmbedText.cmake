# cmake -DINPUT=<file> -DOUTPUT=<file.cpp> -DSYMBOL=<name> -P EmbedText.cmake
# Writes a source defining OV4::<SYMBOL> (the file's bytes) and OV4::<SYMBOL>Size. Bytes go out as
# hex so that no text in the file can end a literal early.
file(READ ${INPUT} bytes HEX)
string(LENGTH "${bytes}" hexLength)
math(EXPR size "${hexLength} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," body "${bytes}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" body "${body}")
file(WRITE ${OUTPUT}.tmp
    "// Generated from ${SYMBOL}'s source at build time.\n#include <cstddef>\n\nnamespace OV4 {\n\n"
    "extern unsigned char const ${SYMBOL}[];\nextern std::size_t const ${SYMBOL}Size;\n"
    "unsigned char const ${SYMBOL}[] = {\n${body}0x00};\nstd::size_t const ${SYMBOL}Size = ${size};\n\n}  // namespace OV4\n")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
