#include "platform/Wipe.h"

void WipeStackBelow()
{
    alignas(64) unsigned char Area[16 * 1024];
    SecureZero(Area, sizeof Area);
    __asm__ __volatile__("" : : "r"(Area) : "memory");  // the area counts as used
}
