/*
 * Recolours one half of an attribute passed by value, leaving the other half's inherited mark
 * alone.
 */
#include "screen/text_attribute.h"

TextAttribute with_text_colour(TextAttribute attribute, uint8_t c) {
  attribute.code = static_cast<uint8_t>((attribute.code & 0x70) | (c & 0x8F));
  attribute.inherited_foreground = false;
  return attribute;
}

TextAttribute with_background(TextAttribute attribute, uint8_t c) {
  // Bit 3 of c would land on blink, so 0x70 drops it: 9 gives background 1.
  attribute.code = static_cast<uint8_t>((attribute.code & 0x8F) | ((c << 4) & 0x70));
  attribute.inherited_background = false;
  return attribute;
}
