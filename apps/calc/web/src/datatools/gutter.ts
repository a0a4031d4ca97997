// The outline gutters' geometry is the grid's own; the data tools' outline
// commands read it from here.
export * from '../grid/gutter';
