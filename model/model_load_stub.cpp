// Placeholder loader until the readers land.
#include "model/model_load.h"

int load_model(bool) { return 1; }
