#include "BookStore.h"
