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
