#include "xi/classes/error_prompt.h"

#include "xi/classes/error_text.h"
#include "xin/dialogs.h"

uint16_t XinErrorPrompt(int32_t code, int32_t severity, int32_t argument) {
    (void)argument;
    const char* text = XinErrorText(code);
    if (severity == 1) {
        XinDialogWarning("%s", text);
        return 1;
    }
    return XinDialogAskMessage("Continue", "Terminate", nullptr, text) == 1 ? 1 : 0;
}
