/* Supplies the constant 2 that top_sum adds in. */
int beside_value(void) { return 2; }
