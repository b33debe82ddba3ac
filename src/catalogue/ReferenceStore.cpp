#include "ReferenceStore.h"
