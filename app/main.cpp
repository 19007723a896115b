// The process's entry point: set the toolkit up, run the shell, end with its code.
#include "app/shell.h"
#include "platform/gtk/gtk_platform.h"

#include <cstdio>

int main()
{
    auto platform = quendal::gtk::make_platform();
    if (!platform) {
        // Without a display there is no window and no error box to show.
        std::fputs("quendal: cannot open the display\n", stderr);
        return 255;
    }
    quendal::Shell shell(*platform, quendal::program_definition());
    shell.start();
    const int code = shell.shutdown();
    platform->exit_process(code);
}
