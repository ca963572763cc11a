// The loading half of start-up, shared by start-up and by reload.
#pragma once

// Console dialogue, file resolution, allocation, both readers, the derived
// undeformed shape, qdparameter and qdset. With reload set, the allocations
// are resized (the ReGet family and its problem lines) instead of created.
// Ends the program with status 1 when the typed name cannot be opened or its
// counts line is unusable; returns 1 otherwise.
int load_model(bool reload);
