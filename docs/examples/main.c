/* Blinks an LED on PB0 of an AT90S8535, as long as the EEPROM's first byte says: the
 * program of the Makefile beside it. Built with EXTRA_CFLAGS=-DNO_EEPROM_DATA it keeps
 * nothing in the EEPROM, and its .eep file is empty. */
#include <avr/eeprom.h>
#include <avr/io.h>
#include <stdint.h>

#ifndef NO_EEPROM_DATA
/* How many loops of 65536 the LED stays on and off; a board is tuned by rewriting it. */
uint8_t EEMEM blink_loops = 4;
/* A name for the board, read by nobody but a person with a programmer. */
char EEMEM board_name[8] = "tarvik";
#endif

static uint8_t loops(void)
{
#ifndef NO_EEPROM_DATA
    uint8_t n = eeprom_read_byte(&blink_loops);
    return n == 0xFF ? 4 : n;
#else
    return 4;
#endif
}

int main(void)
{
    DDRB = 0x01;
    for (;;) {
        PORTB ^= 0x01;
        for (uint8_t outer = loops(); outer != 0; --outer)
            for (volatile uint16_t inner = 0xFFFF; inner != 0; --inner)
                ;
    }
}
