/*
 * A spool's error is that of its lowest-numbered failed lane.
 */
#include "tools/convert/body_spool.h"

int BodySpool::error() const {
  for (const AppendFile& lane : lanes_)
    if (!lane.usable()) return lane.error();
  return 0;
}
