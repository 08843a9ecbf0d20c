# Sourced by the benchmarks: make_quotations N FILE writes N quotations of two lines and
# an attribution, each under 100 bytes as quotation 10,000 and later must be, in the
# text form that veltis21-lib builds from.
make_quotations() {
  awk -v n="$1" 'BEGIN {
    for (i = 1; i <= n; i++) {
      printf "Quotation %d: a short saying,\n", i
      printf "\tand a second line.\n"
      printf "\t\t-- Author %d\n%%\n", i % 97
    }
  }' > "$2"
}

# make_largest_library FILE writes the text of about the largest library the format holds:
# 16,384 quotations, each nearly as long as its number lets its record header say (32,000
# bytes up to 99, 9,900 up to 999, 990 up to 9,999, and 90 after), in lines of 70
# characters, each first line starting with its number; about 21 MB.
make_largest_library() {
  awk 'BEGIN {
    line = sprintf("%70s", ""); gsub(/ /, "x", line)
    for (i = 1; i <= 16384; i++) {
      size = i <= 99 ? 32000 : i <= 999 ? 9900 : i <= 9999 ? 990 : 90
      printf "%05d%s\n", i, substr(line, 6)
      for (n = 71; n + 71 <= size; n += 71) print line
      printf "%s\n%%\n", substr(line, 1, size - n - 1 > 0 ? size - n - 1 : 1)
    }
  }' > "$1"
}
