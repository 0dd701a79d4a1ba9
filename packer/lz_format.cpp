/*
 * Builds the slot tables once, by calling MakeSlotTables, as a constant.
 */
#include "packer/lz_format.h"

const SlotTables kSlots = MakeSlotTables();
