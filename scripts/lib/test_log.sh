# Sourced by the scripts that run ctest: say_skipped LOG names each test that LOG, a
# ctest LastTest.log, shows skipped, with the reason it gave: gtest's after its
# "Skipped" line, a script's as its own line that ends in "skipped".
say_skipped() {
  awk '
    /^[0-9]+\/[0-9]+ Testing: / { name = $3; reason = ""; output = 0; next }
    /^Output:$/ { output = 1; next }
    output && /: Skipped$/ { getline; reason = $0; next }
    output && reason == "" && /skipped$/ { reason = $0 }
    /^<end of output>$/ { output = 0; if (reason != "") print "skipped: " name ": " reason }
  ' "$1"
}
