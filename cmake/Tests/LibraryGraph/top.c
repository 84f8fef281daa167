/* Without CALLS_TOP, top_sum is 3 + 2 + 3 = 8. */
int middle_value(void);
int beside_value(void);
int top_value(void) { return 3; }
int top_sum(void) { return middle_value() + beside_value() + top_value(); }
