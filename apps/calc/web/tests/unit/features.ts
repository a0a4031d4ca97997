// Every unit test file starts as the page does: the features registered with the core.
import '../../src/features';
