// moc writes the meta-object of the toolkit's enumerations for this unit.
#include "toolkit/types.h"
