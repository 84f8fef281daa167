/* Calls base_value directly besides reaching it through top_sum; the comparison decides the exit
   status. */
int top_sum(void);
int base_value(void);
int main(void) { return top_sum() + base_value() == 8 ? 0 : 1; }
