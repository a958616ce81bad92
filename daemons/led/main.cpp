// led-hal-service
#include "LedServiceMain.h"

// led_exit_status keeps a nonzero status from reading as exit 0.
int main() { return led_exit_status(led_service_main()); }
