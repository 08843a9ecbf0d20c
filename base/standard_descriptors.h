#pragma once

// Fills each of descriptors 0, 1 and 2 that is closed, so that no file the process opens
// later takes one of their numbers and receives what is meant for standard output or
// standard error, or is read as standard input: standard input with /dev/null, the two
// outputs with a descriptor that takes no write.
void fill_closed_standard_descriptors();
