// Bit input, Huffman tables and table headers: see decoder.h.
