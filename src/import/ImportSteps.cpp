#include "import/ImportSteps.h"

ImportSteps ImportSteps::standard()
{
    ImportSteps steps;
    return steps;
}
