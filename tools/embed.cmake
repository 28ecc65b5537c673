# Writes INPUT into the C++ source OUTPUT as the sample outline's text, so
# that the tool carries it wherever it is run from.
file(READ ${INPUT} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${hex}")
string(REPLACE "\\x0a" "\\x0a\"\n    \"" escaped "${escaped}")
get_filename_component(name ${INPUT} NAME)
file(WRITE ${OUTPUT} "// Generated from ${name} at build time; do not edit.
#include \"verbs.h\"

namespace wvtree {

const char kSampleOutline[] =
    \"${escaped}\";
const char kSampleOutlineName[] = \"${name}\";

} // namespace wvtree
")
