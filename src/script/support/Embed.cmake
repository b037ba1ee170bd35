# Writes the support scripts into one C++ source as raw string literals.
# -DOUT=file -DDIR=folder -DNAMES=a|b|c
string(REPLACE "|" ";" names "${NAMES}")
set(body "// Generated from src/script/support/*.lua; edit those.\n#include \"src/script/support/SupportScripts.hpp\"\n\nnamespace script {\nnamespace {\n")
set(table "")
foreach(n ${names})
  file(READ ${DIR}/${n}.lua src)
  string(APPEND body "constexpr char k_${n}[] = R\"vorlua(${src})vorlua\";\n")
  string(APPEND table "    {\"${n}\", std::string_view(k_${n}, sizeof(k_${n}) - 1)},\n")
endforeach()
string(APPEND body "const SupportScript kScripts[] = {\n${table}};\n}  // namespace\n\n")
string(APPEND body "std::span<const SupportScript> SupportScripts() { return kScripts; }\n\n}  // namespace script\n")
file(WRITE ${OUT}.tmp "${body}")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
