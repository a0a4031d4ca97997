// The operations of the picture commands and their restore.
#include "calc_core/command/pending/pictures.h"
#include "command/kinds/payload_ops.h"

CALC_COMMAND_DEFINE_OPS(AddPicture)
CALC_COMMAND_DEFINE_OPS(SetPictureAnchor)
CALC_COMMAND_DEFINE_OPS(RemovePicture)
CALC_COMMAND_DEFINE_OPS(SetPictureFormat)
CALC_COMMAND_DEFINE_OPS(ReorderPicture)
CALC_COMMAND_DEFINE_OPS(RestorePictures)
