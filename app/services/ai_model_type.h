#pragma once

#include <QList>
#include <QString>

namespace zoda {

// The eleven models of the chat screen's selector, in its order.
enum class AiModelType {
    qwen3,
    groq,
    pollinationsGpt,
    pollinationsGptFast,
    pollinationsBidara,
    pollinationsMistral,
    sdxl,
    openjourney,
    pollinationsFlux,
    vilt,
    blip,
};

namespace aiModel {

QList<AiModelType> values();
QString modelId(AiModelType model);
QString displayName(AiModelType model);
// "text", "image" or "vqa".
QString kind(AiModelType model);
// The Bytez address of the model: base address, "/models/v2/" and the model id.
QString endpoint(AiModelType model);
bool isPollinationsModel(AiModelType model);
inline bool isTextModel(AiModelType m) {
    return kind(m) == QLatin1String("text");
}
inline bool isImageModel(AiModelType m) {
    return kind(m) == QLatin1String("image");
}
inline bool isVqaModel(AiModelType m) {
    return kind(m) == QLatin1String("vqa");
}

}  // namespace aiModel

// "AiModelType.qwen3", ...
QString toString(AiModelType model);

}  // namespace zoda
