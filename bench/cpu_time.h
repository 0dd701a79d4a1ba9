// CPU seconds (user and system) this process has used so far: steadier than
// the wall clock on a machine that other work shares.
#pragma once

double ProcessCpuSeconds();
