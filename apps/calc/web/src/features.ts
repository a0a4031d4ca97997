// The window's features, each registering its commands, dialogs and the rest of its parts with the
// core. The order is the order their commands join the window's (a later command of the same id
// wins) and so stays as it is.

// The features' style sheets come first, in the cascade order they were written in: where two of them
// give one class different values (.mv-cf-row, .mv-pv-section) the later one holds.
import './sortfilter/sortfilter.css';
import './sparkline/sparkline.css';
import './pivot/dialogs/dialogs.css';
import './condfmt/condfmt.css';
import './annotations/annotations.css';
import './objects/objects.css';
import './pictures/pictures.css';
import './slicer/slicer.css';
import './ai/ai.css';
import './charts/charts.css';
import './pivot/pivot.css';

// The store's own operations first: every feature's controls end in them.
import './format';
import './clipboard';
import './protection';
import './print';
import './ai';
import './sortfilter';
import './names';
import './datatools';
import './annotations';
import './tables';
import './pivot';
import './charts';
import './pictures';
import './slicer';
import './sparkline';
import './condfmt';
import './connections';
