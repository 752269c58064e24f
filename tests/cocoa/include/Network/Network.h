// Stands in for the SDK's umbrella header in the syntax check of shell/cocoa.
#pragma once
#include "../../apple_api.h"
