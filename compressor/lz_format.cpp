/*
 * Builds the one shared copy of the slot lookup tables.
 */
#include "compressor/lz_format.h"

const SlotTables kSlots = MakeSlotTables();
