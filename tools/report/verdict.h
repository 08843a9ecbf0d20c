#pragma once

// How a command of the toolkit ended; its value is the exit status.
enum class Verdict {
  success = 0,  // for check, the library is sound
  refused = 1,  // build refused its input, check found damage, dump left damaged entries
                // out, show and find found nothing, recover cannot mend a pair safely
  failed = 2,   // a usage error, a file that cannot be read or written, or a damaged
                // entry that find met
};

