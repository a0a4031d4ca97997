// The operations of the note, comment, person and hyperlink commands.
#include "calc_core/command/annotations.h"
#include "command/kinds/payload_ops.h"

CALC_COMMAND_DEFINE_OPS(SetNote)
CALC_COMMAND_DEFINE_OPS(DeleteNote)
CALC_COMMAND_DEFINE_OPS(ShowHideNote)
CALC_COMMAND_DEFINE_OPS(ConvertNotesToComments)
CALC_COMMAND_DEFINE_OPS(AddComment)
CALC_COMMAND_DEFINE_OPS(ReplyComment)
CALC_COMMAND_DEFINE_OPS(EditComment)
CALC_COMMAND_DEFINE_OPS(DeleteReply)
CALC_COMMAND_DEFINE_OPS(DeleteThread)
CALC_COMMAND_DEFINE_OPS(ResolveThread)
CALC_COMMAND_DEFINE_OPS(SetUser)
CALC_COMMAND_DEFINE_OPS(SetHyperlink)
CALC_COMMAND_DEFINE_OPS(RemoveHyperlink)
