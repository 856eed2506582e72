// Helpers shared by the window tests.
#pragma once

#include "game/RandomSource.h"

#include <QColor>
#include <QImage>

#include <deque>
#include <memory>

// Returns queued numbers; once they run out, always the lower end.
class TQueuedRandom final : public TRandomSource {
public:
    explicit TQueuedRandom(std::deque<std::int32_t> numbers) : numbers_(std::move(numbers)) {}
    void Seed(std::uint64_t) override {}
    // The range asked for is ignored and a queued number comes back unchanged, so a test must
    // queue numbers that fit. The empty check has to come first, since front() on an empty deque
    // is undefined.
    std::int32_t Next(std::int32_t) override
    {
        if (numbers_.empty())
            return 0;
        const std::int32_t n = numbers_.front();
        numbers_.pop_front();
        return n;
    }

private:
    std::deque<std::int32_t> numbers_;
};

inline std::unique_ptr<TRandomSource> queuedRandom(std::deque<std::int32_t> numbers)
{
    return std::make_unique<TQueuedRandom>(std::move(numbers));
}

inline const QColor kBlack(0, 0, 0);
inline const QColor kRed(255, 0, 0);
inline const QColor kAqua(0, 255, 255);

// A point outside the image gives an invalid colour, which equals none of the colours above.
inline QColor pixel(const QImage &image, int x, int y)
{
    return image.pixelColor(x, y);
}
