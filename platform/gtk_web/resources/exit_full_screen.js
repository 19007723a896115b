// Ends full screen through the page: the engine then leaves its own full screen as it would for the
// page, and a video that full_screen_video.js moved over is let go on the way.
document.exitFullscreen && document.exitFullscreen()
