// spriteconv: re-saves bitmap frames as uncompressed BMP files in "temp".
// No arguments: a dialogue asks for a numbered sequence. Arguments: files
// named whole when the first is a picture file, otherwise a path prefix,
// then the names of the images to convert. "--help", "-h" or "--version"
// alone is answered before anything starts. A run in a console of its own
// (a drop on the program) ends with the dialogue's pause, so that its
// window stays until its messages have been read.
#include <iostream>
#include <string>

#include "main.h"

#include "console.h"
#include "exit_status.h"
#include "filelist.h"
#include "images.h"
#include "named_files.h"
#include "os.h"
#include "output.h"
#include "sequence.h"
#include "usage.h"

std::string loadname = "test";
int start = 0;

namespace {

const char banner[] = "Vesk's spritesheet converter ";
const char description[] = "\n\nThis program will decompressed bitmaps. \n"
                           "It will load bitmaps in succession. (ex: name0.bmp, name1.bmp...)";
const char namePrompt[] = "\n\nPlease input name of the images to load \n"
                          "(only the name, no ending numbers or .bmp): ";
const char numberPrompt[] = "\nPlease input images starting number: ";
const char completion[] = "\n***Completed Successfully***\n\n";
const char failure[] = "\n\nError! Please try again.\n\n";

int runDialogue()
{
    std::cout << banner << description << namePrompt;
    readWord(loadname);
    std::cout << numberPrompt;
    readNumber(start);
    const bool generated = beginGenerate();
    endWriting();
    if (!generated) {
        os::pauseConsole();
        return exitFailed;
    }
    std::cout << completion;
    os::pauseConsole();
    // Frames converted behind a dialogue nobody could read are still a run
    // whose outcome was never reported.
    return std::cout.flush() ? exitComplete : exitFailed;
}

// The end of a run that has no dialogue: where nobody but its own window
// shows the messages, that window waits for a key.
int ended(int status)
{
    endWriting();
    if (os::consoleIsOwn())
        os::pauseConsole();
    return status;
}

int run(int argc, char **argv)
{
    os::ignoreBrokenPipe();
    os::prepareConsole();
    if (answeredRequest(argc, argv))
        return ended(std::cout.flush() ? exitComplete : exitFailed);  // an answer nobody could read is a failure
    os::ignoreFileSizeSignal();
    if (!startImageLibrary())
        return exitNoLibrary;
    useWorkingDepth();
    if (namesFilesWhole(argc, argv))
        return ended(convertNamedFiles(argc, argv));
    if (argc > 1)
        return ended(convertFileList(argc, argv));
    return runDialogue();
}

} // namespace

int main(int argc, char **argv)
{
    try {
        return run(argc, argv);
    } catch (...) {
        endWriting();
        std::cout << failure;
        os::pauseConsole();
        return exitFailed;
    }
}
END_OF_MAIN()
