// The halves of loading, for callers that time or test them apart.
#pragma once

// Start-up from the file-name prompt to the force-arrow block: dialogue,
// counts, file resolution, allocation and layout, both readers and the
// undeformed shape without an input file. Exits like load_model on an
// unopenable name or an unusable counts line; returns 1.
int load_model_files(bool reload);
