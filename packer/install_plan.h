// What the setup made from a product folder would do, told without writing
// anything (setupkit pack --plan): what its dialog offers, what each edition
// and language installs under which name, which file is the main program,
// the registry values it records and the shortcuts it makes. Played through
// the setup's own rules, like the product checks.
#pragma once
#include <string>
#include <vector>

#include "packer/product.h"

// The plan for a product in archive order, as lines of UTF-8 text.
std::string InstallPlanText(const std::vector<ProductFile>& files);
