/* A program that only exits: the calibration of a memory figure. Its peak resident set
 * is a page or two, so a method that reads more counts memory that is not the
 * program's. */
void _start(void) {
  __asm__ volatile("mov $60, %eax\n\txor %edi, %edi\n\tsyscall");
  for (;;) {
  }
}
