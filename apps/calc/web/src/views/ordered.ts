// A list of the features' contributions kept in the order each names (the
// lower first; equal orders in the order they came), whichever registered first.

export class Ordered<T> {
  private readonly list: { order: number; item: T }[] = [];

  add(order: number, item: T): void {
    this.list.push({ order, item });
    this.list.sort((a, b) => a.order - b.order);
  }

  items(): T[] {
    return this.list.map((e) => e.item);
  }
}
