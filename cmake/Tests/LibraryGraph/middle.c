/* Adds 2 to base_value, or top_value under CALLS_TOP, making middle.c and top.c call each other. */
int base_value(void);
#ifdef CALLS_TOP
int top_value(void);
int middle_value(void) { return base_value() + top_value(); }
#else
int middle_value(void) { return base_value() + 2; }
#endif
