/* A small AT90S8535 program: counts on port B with a busy-wait between steps. Built with
 * the AVR toolchain into blink.rom, the Intel HEX file that the device-operation tests run
 * through Auto (see make-rom). */
#include <avr/io.h>

static void wait(void) {
    for (volatile unsigned int i = 0; i < 20000; ++i) {
    }
}

static const unsigned char pattern[] = {0x01, 0x03, 0x07, 0x0F, 0x1F, 0x3F, 0x7F, 0xFF,
                                        0x7E, 0x3C, 0x18, 0x00};

int main(void) {
    DDRB = 0xFF;
    for (;;) {
        for (unsigned char i = 0; i < sizeof pattern; ++i) {
            PORTB = pattern[i];
            wait();
        }
    }
}
