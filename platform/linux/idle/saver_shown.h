#pragma once

// How the saver that the idle mode runs tells it that the compositor has shown the saver's first
// picture: through a pipe whose writing end the saver finds in $GLOWMITES_SHOWN_FD. The saver
// writes one byte, once; the idle mode reads that, or the pipe's end when the saver goes first.

#include <string>

// The saver's side: says so, the first time only; nothing when no idle mode asked.
void tellSaverShown();

// The idle mode's side, for one saver at a time.
class SaverShownPipe {
  public:
    SaverShownPipe() = default;
    ~SaverShownPipe() { close(); }
    SaverShownPipe(const SaverShownPipe&) = delete;
    SaverShownPipe& operator=(const SaverShownPipe&) = delete;

    // A new pipe for the next saver; false when none can be made.
    bool open();
    // What the saver's environment gains, and the end it inherits.
    std::string environmentEntry() const;
    int writingEnd() const { return writingEnd_; }
    // Once the saver has its copy.
    void closeWritingEnd();
    // Readable once the saver has said it or has gone; -1 when no saver is awaited.
    int fd() const { return readingEnd_; }
    void close();

  private:
    int readingEnd_ = -1, writingEnd_ = -1;
};
