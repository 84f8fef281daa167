/* Supplies the constant 1 that middle.c and program.c call for. */
int base_value(void) { return 1; }
