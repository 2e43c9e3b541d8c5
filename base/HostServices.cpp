// One wrapper per host service and per sub-code of service 230: each fills a
// fresh block of words, zero words included, calls the record's ServiceCall
// and hands back its result. Owns no state; safe from any thread the host
// allows the service on.
#include "base/HostServices.h"

namespace {

// The template takes the address of whatever it is given, const or not, and the int32_t overload
// takes plain numbers. Words holding addresses copy nothing, so the pointed-at text or record has
// to stay alive until the service call returns.
template <typename T> HostWord Word(T *pointer) { return reinterpret_cast<HostWord>(pointer); }
HostWord Word(int32_t value) { return static_cast<HostWord>(value); }

// A record without a dispatch function cannot be served; nothing is called.
int32_t Call(FilterRecord *record, int32_t service, HostWord *block) {
  // The record is tested before its member is read. The 0 returned here looks the same as a 0
  // answered by the host, so a caller cannot tell the two cases apart.
  if (record == nullptr || record->ServiceCall == nullptr) return 0;
  // The block is a local array of the calling wrapper, so its words are valid only until that
  // wrapper returns.
  return record->ServiceCall(record, service, block);
}

// The host may fill a buffer to its very end; the last byte is always the
// terminating zero afterwards, so nothing reads past the buffer.
void Terminate(char *buffer, int32_t size) {
  // The write lands at index size, so the buffer needs size + 1 bytes. A null buffer or a negative
  // size is skipped, and size 0 leaves an empty text.
  if (buffer != nullptr && size >= 0) buffer[size] = '\0';
}

// A call whose answer is text in buffer, cut at size characters; without a
// host nothing wrote the buffer, so it is left as the caller had it.
int32_t CallForText(FilterRecord *record, int32_t service, HostWord *block, char *buffer,
                    int32_t size) {
  // Call cannot be used here: its 0 would not reveal whether the host ran, and terminating the
  // buffer anyway would alter text the caller may have placed there as a default.
  if (record == nullptr || record->ServiceCall == nullptr) return 0;
  const int32_t result = record->ServiceCall(record, service, block);
  // Done whatever the result is, so a service that reports failure still leaves a bounded text
  // behind.
  Terminate(buffer, size);
  return result;
}

} // namespace

int32_t ApplyFilterNow(FilterRecord *record) {
  HostWord block[3] = {0, 0, 0};
  return Call(record, ServiceApplyFilter, block);
}

int32_t ShowMessage(FilterRecord *record, const char *text) {
  HostWord block[1] = {Word(text)};
  return Call(record, ServiceShowMessage, block);
}

int32_t ConfirmChoice(FilterRecord *record, const char *question, const char *firstButton,
                      const char *secondButton) {
  HostWord block[3] = {Word(question), Word(firstButton), Word(secondButton)};
  return Call(record, ServiceConfirm, block);
}

int32_t RedrawImageArea(FilterRecord *record, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  // The corners go out as given; they are neither sorted nor clipped to the image here.
  HostWord block[4] = {Word(x1), Word(y1), Word(x2), Word(y2)};
  return Call(record, ServiceRedrawArea, block);
}

int32_t SendHostCommand(FilterRecord *record, const char *command, char *reply) {
  HostWord block[2] = {Word(command), Word(reply)};
  // HostReplySize counts the terminating zero, so the last index is one less. With a null reply
  // the second word is 0 and the termination step does nothing.
  return CallForText(record, ServiceHostCommand, block, reply, HostReplySize - 1);
}

int32_t RaisePanelWindow(FilterRecord *record, int32_t window) {
  // For this service word 0 is the sub-code that selects the operation and word 1 is the window.
  // The drawing sub-codes below use the same first two words in a longer block.
  HostWord block[2] = {Word(PanelRaiseWindow), Word(window)};
  return Call(record, ServicePanelDrawing, block);
}

int32_t DrawPanelText(FilterRecord *record, int32_t window, const char *text, int32_t x, int32_t y,
                      int32_t mode) {
  // The two closing zeros bring the block to the same eight words as FillPanelRectangle, which
  // uses them all.
  HostWord block[8] = {
      Word(PanelDrawText), Word(window), Word(text), Word(x), Word(y), Word(mode), 0, 0};
  return Call(record, ServicePanelDrawing, block);
}

int32_t FillPanelRectangle(FilterRecord *record, int32_t window, int32_t x1, int32_t y1, int32_t x2,
                           int32_t y2, int32_t mode, uint32_t colour) {
  // The colour is cast straight from uint32_t. Passing it through the int32_t overload of Word
  // would turn a value with its top bit set, such as 0xFF000000, into a negative number first.
  HostWord block[8] = {Word(PanelFillRectangle),
                       Word(window),
                       Word(x1),
                       Word(y1),
                       Word(x2),
                       Word(y2),
                       Word(mode),
                       static_cast<HostWord>(colour)};
  return Call(record, ServicePanelDrawing, block);
}

int32_t StartPositionPicking(FilterRecord *record) {
  // The first word is 1 here and 0 in StopPositionPicking, in addition to the different service
  // number.
  HostWord block[3] = {1, 0, 0};
  return Call(record, ServiceStartPicking, block);
}

int32_t StopPositionPicking(FilterRecord *record) {
  HostWord block[3] = {0, 0, 0};
  return Call(record, ServiceStopPicking, block);
}

int32_t WritePreference(FilterRecord *record, const char *section, const char *key,
                        const char *value) {
  HostWord block[5] = {Word(section), Word(key), Word(value), 0, 0};
  return Call(record, ServiceWritePreference, block);
}

int32_t ReadPreference(FilterRecord *record, const char *section, const char *key, char *buffer,
                       const char *defaultText, int32_t size) {
  // The size word excludes the terminating zero. A caller with a 256-byte array passes 255, and
  // CallForText then sets byte 255 to zero.
  HostWord block[5] = {Word(section), Word(key), Word(buffer), Word(defaultText), Word(size)};
  return CallForText(record, ServiceReadPreference, block, buffer, size);
}

int32_t OpenKeyFile(FilterRecord *record, const char *path, int32_t mode) {
  HostWord block[6] = {Word(path), Word(mode), 0, 0, 0, 0};
  return Call(record, ServiceOpenKeyFile, block);
}

int32_t CloseKeyFile(FilterRecord *record, int32_t handle) {
  HostWord block[6] = {Word(handle), 0, 0, 0, 0, 0};
  return Call(record, ServiceCloseKeyFile, block);
}

int32_t ReadFileKey(FilterRecord *record, int32_t handle, const char *section, const char *key,
                    char *buffer, const char *defaultText, int32_t size) {
  // The handle comes first, so the five words of ReadPreference follow in the same order, each one
  // place later.
  HostWord block[8] = {Word(handle),      Word(section), Word(key), Word(buffer),
                       Word(defaultText), Word(size),    0,         0};
  return CallForText(record, ServiceReadFileKey, block, buffer, size);
}

int32_t WriteFileKey(FilterRecord *record, int32_t handle, const char *section, const char *key,
                     const char *value) {
  HostWord block[9] = {Word(handle), Word(section), Word(key), Word(value), 0, 0, 0, 0, 0};
  return Call(record, ServiceWriteFileKey, block);
}

int32_t PrepareFileRequester(FilterRecord *record, void *requesterRecord) {
  HostWord block[8] = {Word(requesterRecord), 0, 0, 0, 0, 0, 0, 0};
  return Call(record, ServicePrepareRequester, block);
}

int32_t RunFileRequester(FilterRecord *record, void *requesterRecord) {
  HostWord block[8] = {Word(requesterRecord), 0, 0, 0, 0, 0, 0, 0};
  // Call makes the same test, but without this early return the write below would still change the
  // requester record when no host was called.
  if (record == nullptr || record->ServiceCall == nullptr) return 0;
  // The zero that follows is written whatever the result is, so a non-null record must span at
  // least FileRequesterPathOffset + FileRequesterPathRoom bytes.
  int32_t result = Call(record, ServiceRunRequester, block);
  // The chosen path is the text the host fills in.
  if (requesterRecord != nullptr)
    static_cast<char *>(requesterRecord)[FileRequesterPathOffset + FileRequesterPathRoom - 1] =
        '\0';
  return result;
}

int32_t ReleaseFileRequester(FilterRecord *record, void *requesterRecord) {
  HostWord block[8] = {Word(requesterRecord), 0, 0, 0, 0, 0, 0, 0};
  return Call(record, ServiceReleaseRequester, block);
}

int32_t RunOnAllProcessorsService(FilterRecord *record, BandWorkerFunction worker, int32_t firstRow,
                                  int32_t lastRow, void *userData) {
  // The worker's address and userData travel as bare words, and the row range is passed on
  // unchecked.
  HostWord block[8] = {reinterpret_cast<HostWord>(worker),
                       Word(firstRow),
                       Word(lastRow),
                       Word(userData),
                       0,
                       0,
                       0,
                       0};
  return Call(record, ServiceRunOnAllProcessors, block);
}
