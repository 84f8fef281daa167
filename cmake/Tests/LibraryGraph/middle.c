int base_value(void);
int middle_value(void) { return base_value() + 2; }
