// Which files of a product are stored as they are: those the LZ coder would
// not shrink (photos, archives, random data), judged from samples so that a
// large one is recognised without reading it through.
#pragma once
#include <vector>

#include "packer/product.h"

// Sets ProductFile::incompressible; never for descriptor files. A file that
// cannot be read is left unmarked; packing it reports the failure.
void MarkIncompressibleFiles(std::vector<ProductFile>* files);
